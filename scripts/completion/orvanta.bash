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
        -D | --define | --size)
            return
            ;;
    esac

    case $command in
        "")
            COMPREPLY=($(compgen -W 'pack list test extract lzhuf --help --version' -- "$cur"))
            ;;
        pack)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '-o --output --stub -D --define -n --dry-run --help' -- "$cur"))
            else
                _filedir toml
            fi
            ;;
        list)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--json --help' -- "$cur"))
            else
                _filedir '@(exe|EXE)'
            fi
            ;;
        test)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--help' -- "$cur"))
            else
                _filedir '@(exe|EXE)'
            fi
            ;;
        extract)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '-d --directory -f --force --help' -- "$cur"))
            else
                _filedir '@(exe|EXE)'
            fi
            ;;
        lzhuf)
            case $sub in
                "") COMPREPLY=($(compgen -W 'encode decode --help' -- "$cur")) ;;
                encode)
                    if [[ $cur == -* ]]; then
                        COMPREPLY=($(compgen -W '--fast --help' -- "$cur"))
                    else
                        _filedir
                    fi
                    ;;
                decode)
                    if [[ $cur == -* ]]; then
                        COMPREPLY=($(compgen -W '--size --allow-short --help' -- "$cur"))
                    else
                        _filedir
                    fi
                    ;;
            esac
            ;;
    esac
} && complete -F _orvanta orvanta
