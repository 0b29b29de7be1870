# bash completion for torv: its commands, each command's options, and directories or
# files where it takes them.

_torv() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  if [ "$COMP_CWORD" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W 'status save-all interval mount watch decode encode enhance
      help --help --version' -- "$cur")
    return
  fi
  local options operands=file
  case ${COMP_WORDS[1]} in
    status) options='--json --verbose' operands= ;;
    save-all)
      options='--new --bmp --quality --tone --saturation --sxga --json --hook --hook-timeout --quiet --verbose'
      operands=directory ;;
    interval)
      options='--every --now --frames --until --for --bmp --quality --json --hook --hook-timeout --quiet --verbose'
      operands=directory ;;
    mount)
      options='--bmp --quality --tone --saturation --sxga -f --foreground'
      operands=directory ;;
    watch)
      options='--bmp --quality --tone --saturation --sxga --json --hook --hook-timeout --verbose'
      operands=directory ;;
    decode | encode) options= ;;
    enhance) options='--tone --saturation --sxga --quality' ;;
    *) return ;;
  esac
  case $prev in
    --quality | --every | --frames | --until | --for | --hook-timeout) return ;;  # a value of the user's
    --hook)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -c -- "$cur")
      return ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options --help" -- "$cur")
  elif [ "$operands" = directory ]; then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
  elif [ "$operands" = file ]; then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}
complete -F _torv torv
