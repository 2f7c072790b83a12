# bash completion for sprtool, framesmith and savemend. Installed once under
# each program's name, so bash-completion loads it for whichever is typed.

# sprtool's commands with their options. An option ending in '=' takes a
# value; a new command adds its line here, and its arguments below.
declare -gA _sprtool_options=(
  [info]="--json"
  [export]=""
  [sheet]="--half --ground= --zoom= --border"
  [anim]="--action= --direction= --half --ground="
  [view]="-o="
  [unpack]="--as= --format= --layout= --force"
  [check]="--json"
  [build]="-j= --force --dry-run --quiet --warnings-as-errors"
  [serve]="--port= --host= --open"
  [render]="--as= --action= --frames= --size= --elevation= --samples= --layout= --blender= --keep-script"
)
# What each command's arguments are, in order: spr (a sprite file), dir (a
# folder), file (any file), script (a description script or a folder); a
# kind ending in '...' repeats.
declare -gA _sprtool_arguments=(
  [info]="spr"
  [export]="spr file"
  [sheet]="spr file"
  [anim]="spr file"
  [view]="spr..."
  [unpack]="spr dir"
  [check]="script..."
  [build]="dir"
  [serve]="dir"
  [render]="file dir"
)
# The values an option takes, by "command option"; none listed: anything.
declare -gA _sprtool_values=(
  ["sheet --ground"]="checker none"
  ["sheet --zoom"]="1 2 3 4 5 6 7 8"
  ["anim --ground"]="checker"
  ["anim --direction"]="0 1 2 3 4 5 6 7"
  ["anim --action"]="Move Attack Idle Victory Work Effect Flash Sprite"
  ["unpack --format"]="tiff png"
  ["unpack --layout"]="files sheets"
  ["view -o"]="@html"
  ["render --layout"]="files sheets"
  ["render --action"]="Move= Attack= Idle= Victory= Work="
  ["render --blender"]="@file"
)

# Sets COMPREPLY to the files of a kind (spr, dir, file, script, @html).
_sprtool_complete_files()
{
  local kind=$1 cur=$2
  compopt -o filenames 2> /dev/null
  case $kind in
    dir) mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
    spr) mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.spr' -- "$cur") ;;
    script) mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.txt' -- "$cur") ;;
    @html) mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.html' -- "$cur") ;;
    *) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
  esac
}

_sprtool()
{
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  if [ "$COMP_CWORD" -eq 1 ]; then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "--help --version" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "${!_sprtool_options[*]}" -- "$cur")
    fi
    return
  fi
  local command=${COMP_WORDS[1]}
  [ -n "${_sprtool_options[$command]+known}" ] || return

  # The option whose value is being typed, and how many arguments came before.
  local option="" word i positionals=0
  for ((i = 2; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [ -n "$option" ]; then
      option=""
    elif [[ " ${_sprtool_options[$command]} " == *" $word= "* ]]; then
      option=$word
    elif [[ $word != -* ]]; then
      positionals=$((positionals + 1))
    fi
  done
  if [ -n "$option" ]; then
    local values=${_sprtool_values["$command $option"]}
    if [[ $values == @* ]]; then
      _sprtool_complete_files "$values" "$cur"
    else
      mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur")
    fi
    return
  fi
  if [[ $cur == -* ]]; then
    local options=${_sprtool_options[$command]//=/}
    mapfile -t COMPREPLY < <(compgen -W "$options --help" -- "$cur")
    return
  fi
  local kinds=(${_sprtool_arguments[$command]}) kind
  if [ "$positionals" -lt "${#kinds[@]}" ]; then
    kind=${kinds[positionals]}
  else
    kind=${kinds[${#kinds[@]} - 1]}
    [[ $kind == *... ]] || return
  fi
  _sprtool_complete_files "${kind%...}" "$cur"
}

_framesmith()
{
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  case $COMP_CWORD in
    1) mapfile -t COMPREPLY < <(compgen -W "-u -c -g -x -p --version" -- "$cur") ;;
    2) [ "${COMP_WORDS[1]}" = --version ] || mapfile -t COMPREPLY < <(compgen -W "$(seq 0 99)" -- "$cur") ;;
  esac
}

_savemend()
{
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  if [ "$COMP_CWORD" -eq 1 ] && [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "--version" -- "$cur")
    return
  fi
  compopt -o filenames 2> /dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _sprtool sprtool
complete -F _framesmith framesmith
complete -F _savemend savemend
