# Prints the decoder's figures from decode_benchmark's CSV medians (see bench/run).
function median(list, count,    i, j, v, sorted) {
    for (i = 1; i <= count; i++) {
        v = list[i]
        for (j = i - 1; j >= 1 && sorted[j] > v; j--) sorted[j + 1] = sorted[j]
        sorted[j + 1] = v
    }
    if (count % 2) return sorted[(count + 1) / 2]
    return (sorted[count / 2] + sorted[count / 2 + 1]) / 2
}

$1 ~ /_median"$/ {
    name = $1
    gsub(/"/, "", name)
    sub(/_median$/, "", name)
    split(name, part, "/")
    family = part[1]
    if (family == "Stage") {
        family = "Stage/" part[2]
        photo = part[3]
    } else {
        photo = part[2]
    }
    if (family == "DecodePicture") {
        photos[++photoCount] = photo
        kernelSet = $8
        gsub(/"/, "", kernelSet)
    }
    if (family ~ /^Stage\//) {
        if (!(family in stageIndex)) {
            stageIndex[family] = ++stageCount
            stageName[stageCount] = family
        }
    }
    time[family, photo] = $4
}

END {
    printf "Kernel set: %s\n\n", kernelSet
    printf "%-18s %14s %14s %8s\n", "photograph", "DecodePicture", "libjpeg-turbo", "ratio"
    for (i = 1; i <= photoCount; i++) {
        p = photos[i]
        ours[i] = time["DecodePicture", p]
        theirs[i] = time["TurboJpeg", p]
        printf "%-18s %11.1f us %11.1f us %7.2fx\n", p, ours[i], theirs[i], theirs[i] / ours[i]
    }
    oursMedian = median(ours, photoCount)
    theirsMedian = median(theirs, photoCount)
    printf "%-18s %11.1f us %11.1f us %7.2fx  (target: at least 3x)\n", "median", oursMedian,
           theirsMedian, theirsMedian / oursMedian
    copy = time["Memcpy", "picture"]
    printf "\nmemcpy of the 921,600-byte output: %.1f us; DecodePicture / memcpy: %.1f (aim: 10 or less)\n",
           copy, oursMedian / copy
    printf "\nStages (median over the photographs):\n"
    total = 0
    for (s = 1; s <= stageCount; s++) {
        for (i = 1; i <= photoCount; i++) stage[i] = time[stageName[s], photos[i]]
        t = median(stage, photoCount)
        total += t
        name = stageName[s]
        sub(/^Stage\//, "", name)
        printf "  %-14s %9.1f us  %5.1f%%\n", name, t, 100 * t / oursMedian
    }
    printf "  %-14s %9.1f us  (DecodePicture %.1f us)\n", "sum", total, oursMedian
}
