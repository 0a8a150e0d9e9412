# bash completion for orvanta; installed as share/bash-completion/completions/orvanta.

_orvanta() {
    local cur prev words cword
    _init_completion || return

    local command="" sub="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=${words[i]}
                elif [[ $command == lzhuf && -z $sub ]]; then
                    sub=${words[i]}
                fi
                ;;
        esac
    done

    case $prev in
        -o | --output | -d | --directory)
            _filedir -d
            return
            ;;
        --stub)
            _filedir exe
            return
            ;;
        -D | --define | --size | --group | --sign-command)
            return
            ;;
    esac

    # The options of the command, and what its operands are: a manifest, a
    # package's SETUP.EXE, or any file.
    local options operands=any
    case $command in
        "")
            COMPREPLY=($(compgen -W 'pack list test extract install uninstall lzhuf help --help --version' -- "$cur"))
            return
            ;;
        pack) options='-o --output --stub -D --define -n --dry-run --no-integrity --sign-command -q --quiet -v --verbose' operands=toml ;;
        list) options='--json' operands=exe ;;
        test) options='-q --quiet' operands=exe ;;
        extract) options='-d --directory -f --force -q --quiet -v --verbose --follow-links' operands=exe ;;
        install) options='-d --directory --group --no-group --run --no-uninstall' operands=exe ;;
        uninstall) options='-q --quiet' ;;
        help)
            COMPREPLY=($(compgen -W 'pack list test extract install uninstall lzhuf' -- "$cur"))
            return
            ;;
        lzhuf)
            case $sub in
                "")
                    COMPREPLY=($(compgen -W 'encode decode --help' -- "$cur"))
                    return
                    ;;
                encode) options='--fast' ;;
                decode) options='--size --allow-short' ;;
                *) return ;;
            esac
            ;;
        *) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
    elif [[ $operands == toml ]]; then
        _filedir toml
    elif [[ $operands == exe ]]; then
        _filedir '@(exe|EXE)'
    else
        _filedir
    fi
} && complete -F _orvanta orvanta
