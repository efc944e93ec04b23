# bash completion for skyloom-cli: its commands, each command's options, and the files each one
# takes (pictures and folders for convert, .BTG files for inspect and render).

_skyloom_cli() {
  local cur prev words cword
  _init_completion || return

  if ((cword == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "convert inspect render --help --version" -- "$cur")
    return
  fi

  local command=${words[1]} options
  case $command in
    convert) options="-o --output -d --directory -j --jobs -q --quiet -v --verbose -n --no-clobber --fit --trace-samples --trace-file --files-from -0 --null --shard --report -h --help" ;;
    inspect) options="--trace --json -h --help" ;;
    render) options="-o --output -d --directory --wireframe --scale --size -h --help" ;;
    *) return ;;
  esac

  case $prev in
    -o | --output)
      if [[ $command == render ]]; then _filedir '@(png|svg|bmp|jpg|jpeg)'; else _filedir; fi
      return
      ;;
    -d | --directory)
      _filedir -d
      return
      ;;
    --fit)
      mapfile -t COMPREPLY < <(compgen -W "stretch crop pad" -- "$cur")
      return
      ;;
    --trace-samples | --trace-file | --files-from | --report)
      _filedir
      return
      ;;
    -j | --jobs | --scale | --size | --shard)
      # A number (or K/N) of the user's choosing.
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  case $command in
    convert) _filedir ;;
    inspect | render) _filedir '@(BTG|btg)' ;;
  esac
}
complete -F _skyloom_cli skyloom-cli
