#compdef sprtool framesmith savemend
# zsh completion for sprtool, framesmith and savemend.

# sprtool's commands, then each command's options and arguments as _arguments
# specs; a new command adds its summary and its specs here.
local -a sprtool_commands=(
  'info:show what a sprite file holds (text or --json)'
  'export:write the description script of a sprite file'
  'sheet:draw every frame into a PNG contact sheet'
  'anim:write an animated WebP preview of one action'
  'view:write an HTML page that plays every action and direction'
  'unpack:take a sprite file apart into its script and frame files'
  'check:find mistakes in scripts and frames without converting'
  'build:convert every out-of-date sprite of a folder with framesmith'
  'serve:a live preview of a folder'"'"'s sprites in the browser, rebuilt as they are saved'
  'render:render a unit from a 3D model with Blender and build it'
)
local -A sprtool_specs=(
  [info]="'--json[one JSON document]' ':sprite file:_files -g \"*.spr(-.)\"'"
  [export]="':sprite file:_files -g \"*.spr(-.)\"' ':script to write:_files'"
  [sheet]="'--half[half-size frames]' '--ground[ground]:ground:(checker none)' '--zoom[zoom]:zoom:(1 2 3 4 5 6 7 8)' '--border[outline each frame]' ':sprite file:_files -g \"*.spr(-.)\"' ':PNG to write:_files -g \"*.png(-.)\"'"
  [anim]="'--action[action]:action:(Move Attack Idle Victory Work Effect Flash Sprite)' '--direction[direction]:direction:(0 1 2 3 4 5 6 7)' '--half[half-size frames]' '--ground[ground]:ground:(checker)' ':sprite file:_files -g \"*.spr(-.)\"' ':WebP to write:_files -g \"*.webp(-.)\"'"
  [view]="'-o[page to write]:HTML page:_files -g \"*.html(-.)\"' '*:sprite file or folder:_files -g \"*.spr(-.)\"'"
  [unpack]="'--as[name and number]:name:' '--format[frame format]:format:(tiff png)' '--layout[a file per frame, or sheets]:layout:(files sheets)' '--force[replace files]' ':sprite file:_files -g \"*.spr(-.)\"' ':folder:_files -/'"
  [check]="'--json[one JSON array]' '*:script or folder:_files -g \"*.txt(-.)\"'"
  [build]="'-j[conversions at once]:number:' '--force[convert every sprite]' '--dry-run[list what would be converted]' '--quiet[only the summary]' '--warnings-as-errors[a warning fails the sprite]' ':folder:_files -/'"
  [serve]="'--port[the port to listen on]:port:' '--host[the address to listen on]:address:' '--open[open the index in a browser]' ':folder:_files -/'"
  [render]="'--as[unit name, such as gu42]:name:' '--action[action=animation]:mapping:' '--frames[frames an action]:number:' '--size[frame size WxH]:size:' '--elevation[camera angle]:degrees:' '--samples[Cycles samples]:number:' '--layout[a file per frame, or sheets]:layout:(files sheets)' '--blender[Blender program]:program:_files' '--keep-script[keep an edited script]' ':model:_files -g \"*.(glb|gltf|blend)(-.)\"' ':folder:_files -/'"
)

case $service in
  sprtool)
    if (( CURRENT == 2 )); then
      _describe -t commands 'sprtool command' sprtool_commands
      compadd -- --help --version
      return
    fi
    local command=$words[2]
    (( $+sprtool_specs[$command] )) || return 1
    shift 1 words
    (( CURRENT-- ))
    eval "_arguments '--help[explain the command]' $sprtool_specs[$command]"
    ;;
  framesmith)
    if (( CURRENT == 2 )); then
      local -a kinds=('-u:a unit' '-c:a city' '-g:a trade good' '-x:an effect' '-p:a projectile'
        '--version:print the version')
      _describe -t kinds 'sprite kind' kinds
    elif (( CURRENT == 3 )) && [[ $words[2] != --version ]]; then
      _wanted ids expl 'sprite id' compadd -- {0..99}
    fi
    ;;
  savemend)
    _arguments '--version[print the version]' '*:saved game:_files'
    ;;
esac
