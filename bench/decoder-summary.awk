# Prints the decoder's figures from decode_benchmark's CSV medians (see bench/run).
# The first file is the benchmark's own list of its benchmarks (--benchmark_list_tests),
# which gives the order of photographs and stages, whatever order the runs had.
# Benchmark names: DecodePicture/PHOTO, TurboJpeg/PHOTO, Memcpy/picture, and
# Stage/NAME/PHOTO (stages that add up to DecodePicture) or Part/NAME/PHOTO (the parts
# of a stage, printed below the stages).
function median(list, count,    i, j, v, sorted) {
    for (i = 1; i <= count; i++) {
        v = list[i]
        for (j = i - 1; j >= 1 && sorted[j] > v; j--) sorted[j + 1] = sorted[j]
        sorted[j + 1] = v
    }
    if (count % 2) return sorted[(count + 1) / 2]
    return (sorted[count / 2] + sorted[count / 2 + 1]) / 2
}

function photoMedian(family,    i, list) {
    for (i = 1; i <= photoCount; i++) list[i] = time[family, photos[i]]
    return median(list, photoCount)
}

# Puts list[1..count] in the order of the listed benchmarks key[list[i]] names.
function inListOrder(list, count, key,    i, j, v) {
    for (i = 2; i <= count; i++) {
        v = list[i]
        for (j = i - 1; j >= 1 && rank[key[list[j]]] > rank[key[v]]; j--) list[j + 1] = list[j]
        list[j + 1] = v
    }
}

FNR == NR {
    rank[$0] = NR
    next
}

$1 ~ /_median"$/ {
    name = $1
    gsub(/"/, "", name)
    sub(/_median$/, "", name)
    n = split(name, part, "/")
    photo = part[n]
    family = part[1]
    for (i = 2; i < n; i++) family = family "/" part[i]
    if (family == "DecodePicture") {
        photos[++photoCount] = photo
        photoName[photo] = name
        kernelSet = $8
        gsub(/"/, "", kernelSet)
    }
    if (family ~ /^(Stage|Part)\// && !(family in seen)) {
        seen[family] = name
        breakdown[++breakdownCount] = family
    }
    time[family, photo] = $4
}

END {
    inListOrder(photos, photoCount, photoName)
    inListOrder(breakdown, breakdownCount, seen)
    printf "Kernel set: %s\n\n", kernelSet
    printf "%-18s %14s %14s %8s\n", "photograph", "DecodePicture", "libjpeg-turbo", "ratio"
    for (i = 1; i <= photoCount; i++) {
        p = photos[i]
        ours = time["DecodePicture", p]
        theirs = time["TurboJpeg", p]
        printf "%-18s %11.1f us %11.1f us %7.2fx\n", p, ours, theirs, theirs / ours
    }
    oursMedian = photoMedian("DecodePicture")
    theirsMedian = photoMedian("TurboJpeg")
    printf "%-18s %11.1f us %11.1f us %7.2fx  (target: at least 3x)\n", "median", oursMedian,
           theirsMedian, theirsMedian / oursMedian
    copy = time["Memcpy", "picture"]
    printf "\nmemcpy of the 921,600-byte output: %.1f us; DecodePicture / memcpy: %.1f (aim: 10 or less)\n",
           copy, oursMedian / copy
    printf "\nStages (median over the photographs):\n"
    total = 0
    for (pass = 1; pass <= 2; pass++) {
        if (pass == 2) printf "  %-16s %9.1f us  (DecodePicture %.1f us)\nParts:\n", "sum", total, oursMedian
        for (s = 1; s <= breakdownCount; s++) {
            family = breakdown[s]
            if ((pass == 1) != (family ~ /^Stage\//)) continue
            t = photoMedian(family)
            if (pass == 1) total += t
            name = family
            sub(/^(Stage|Part)\//, "", name)
            printf "  %-16s %9.1f us  %5.1f%%\n", name, t, 100 * t / oursMedian
        }
    }
}
