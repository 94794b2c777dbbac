# bash completion for keysmithctl. Commands, their options and sub-commands are read from the
# program's own help when completing, so they are always those of the program that runs.

_keysmithctl_help() {
  "$1" "${@:2}" --help 2>/dev/null
}

_keysmithctl_commands() {
  _keysmithctl_help "$1" | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p'
}

_keysmithctl_files() {
  if declare -F _filedir >/dev/null; then
    _filedir
  else
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}

_keysmithctl() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local program=${COMP_WORDS[0]} command= at=0 i
  COMPREPLY=()

  # --simulate=STATE_FILE: bash splits the word at '='.
  if [[ $cur == = && $prev == --simulate ]]; then
    cur=
    _keysmithctl_files
    return
  fi
  if [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --simulate ]]; then
    _keysmithctl_files
    return
  fi

  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -* | =) ;;
      *) [[ ${COMP_WORDS[i - 1]} == = ]] && continue
         command=${COMP_WORDS[i]}; at=$i; break ;;
    esac
  done

  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      local options
      options=$(_keysmithctl_help "$program" | sed -n '/^Global options:/,/^$/p' |
                grep -o -- '--[a-z][a-z-]*' | sort -u)
      COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "help $(_keysmithctl_commands "$program")" -- "$cur"))
    fi
    return
  fi

  if [[ $command == help ]]; then
    ((COMP_CWORD == at + 1)) && COMPREPLY=($(compgen -W "$(_keysmithctl_commands "$program")" -- "$cur"))
    return
  fi
  local synopsis
  synopsis=$(_keysmithctl_help "$program" "$command" | sed -n '1s/^usage: keysmithctl [^ ]* *//p')
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(grep -o -- '--[a-z][a-z0-9-]*' <<<"$synopsis" | sort -u) --json --help" -- "$cur"))
    return
  fi
  # Sub-commands: the lower-case word that opens each alternative of the synopsis
  # ("list [--json] | show ID | add NAME ...").
  if ((COMP_CWORD == at + 1)); then
    local subcommands
    subcommands=$(sed 's/ | /\n/g' <<<"$synopsis" | sed -n 's/^\([a-z][a-z-]*\)\( .*\)\{0,1\}$/\1/p')
    if [[ -n $subcommands ]]; then
      COMPREPLY=($(compgen -W "$subcommands" -- "$cur"))
      return
    fi
  fi
  if [[ $synopsis == *FILE* ]]; then
    _keysmithctl_files
  fi
}

complete -F _keysmithctl keysmithctl
