# fish completion for sprtool.

# The commands with their summaries; a new command adds its line here and its
# options below.
set -l sprtool_commands \
    'info	show what a sprite file holds (text or --json)' \
    'export	write the description script of a sprite file' \
    'sheet	draw every frame into a PNG contact sheet' \
    'anim	write an animated WebP preview of one action' \
    'view	write an HTML page that plays every action and direction' \
    'unpack	take a sprite file apart into its script and frame files' \
    'check	find mistakes in scripts and frames without converting' \
    'build	convert every out-of-date sprite of a folder with framesmith' \
    'serve	a live preview of a folder\'s sprites, rebuilt as they are saved' \
    'render	render a unit from a 3D model with Blender and build it'
set -l names (string replace -r '\t.*' '' -- $sprtool_commands)

complete -c sprtool -f
for entry in $sprtool_commands
    set -l parts (string split -m 1 \t -- $entry)
    complete -c sprtool -n "not __fish_seen_subcommand_from $names" -a $parts[1] -d $parts[2]
end
complete -c sprtool -n "not __fish_seen_subcommand_from $names" -l help -d 'list the commands'
complete -c sprtool -n "not __fish_seen_subcommand_from $names" -l version -d 'print the version'
complete -c sprtool -n "__fish_seen_subcommand_from $names" -l help -d 'explain the command'

# The files ending in a suffix, and folders to reach them.
function __sprtool_files_with_suffix -a suffix
    for path in (commandline -ct)*
        if test -d $path
            echo $path/
        else if string match -q -- "*$suffix" $path
            echo $path
        end
    end
end

complete -c sprtool -n '__fish_seen_subcommand_from info' -l json -d 'one JSON document'
complete -c sprtool -n '__fish_seen_subcommand_from info export sheet anim view unpack' -a '(__sprtool_files_with_suffix .spr)'
complete -c sprtool -n '__fish_seen_subcommand_from export' -F
complete -c sprtool -n '__fish_seen_subcommand_from sheet' -l half -d 'half-size frames'
complete -c sprtool -n '__fish_seen_subcommand_from sheet' -l ground -x -a 'checker none' -d 'ground: checker, RRGGBB or none'
complete -c sprtool -n '__fish_seen_subcommand_from sheet' -l zoom -x -a '1 2 3 4 5 6 7 8' -d 'repeat every pixel N x N'
complete -c sprtool -n '__fish_seen_subcommand_from sheet' -l border -d 'outline each frame'
complete -c sprtool -n '__fish_seen_subcommand_from anim' -l action -x -a 'Move Attack Idle Victory Work Effect Flash Sprite' -d 'action to play'
complete -c sprtool -n '__fish_seen_subcommand_from anim' -l direction -x -a '0 1 2 3 4 5 6 7' -d 'direction'
complete -c sprtool -n '__fish_seen_subcommand_from anim' -l half -d 'half-size frames'
complete -c sprtool -n '__fish_seen_subcommand_from anim' -l ground -x -a 'checker' -d 'ground: checker or RRGGBB'
complete -c sprtool -n '__fish_seen_subcommand_from view' -s o -x -d 'page to write' -a '(__sprtool_files_with_suffix .html)'
complete -c sprtool -n '__fish_seen_subcommand_from view build serve' -a '(__fish_complete_directories)'
complete -c sprtool -n '__fish_seen_subcommand_from unpack' -l as -x -d 'name and number, such as gu42'
complete -c sprtool -n '__fish_seen_subcommand_from unpack' -l format -x -a 'tiff png' -d 'frame file format'
complete -c sprtool -n '__fish_seen_subcommand_from unpack' -l layout -x -a 'files sheets' -d 'a file per frame, or sheets'
complete -c sprtool -n '__fish_seen_subcommand_from unpack' -l force -d 'replace files already there'
complete -c sprtool -n '__fish_seen_subcommand_from unpack' -a '(__fish_complete_directories)'
complete -c sprtool -n '__fish_seen_subcommand_from check' -l json -d 'one JSON array'
complete -c sprtool -n '__fish_seen_subcommand_from check' -a '(__sprtool_files_with_suffix .txt)'
complete -c sprtool -n '__fish_seen_subcommand_from build' -s j -x -d 'conversions at once'
complete -c sprtool -n '__fish_seen_subcommand_from build' -l force -d 'convert every sprite'
complete -c sprtool -n '__fish_seen_subcommand_from build' -l dry-run -d 'list what would be converted and why'
complete -c sprtool -n '__fish_seen_subcommand_from build' -l quiet -d 'show only the summary'
complete -c sprtool -n '__fish_seen_subcommand_from build' -l warnings-as-errors -d 'a warning of check fails the sprite'
complete -c sprtool -n '__fish_seen_subcommand_from serve' -l port -x -d 'the port to listen on'
complete -c sprtool -n '__fish_seen_subcommand_from serve' -l host -x -d 'the address to listen on'
complete -c sprtool -n '__fish_seen_subcommand_from serve' -l open -d 'open the index in a browser'
complete -c sprtool -n '__fish_seen_subcommand_from render' -l as -x -d 'unit name, such as gu42'
complete -c sprtool -n '__fish_seen_subcommand_from render' -l action -x -a 'Move= Attack= Idle= Victory= Work=' -d 'action=animation'
complete -c sprtool -n '__fish_seen_subcommand_from render' -l frames -x -d 'frames an action'
complete -c sprtool -n '__fish_seen_subcommand_from render' -l size -x -d 'frame size WxH'
complete -c sprtool -n '__fish_seen_subcommand_from render' -l elevation -x -d 'camera angle in degrees'
complete -c sprtool -n '__fish_seen_subcommand_from render' -l samples -x -d 'Cycles samples'
complete -c sprtool -n '__fish_seen_subcommand_from render' -l layout -x -a 'files sheets' -d 'a file per frame, or sheets'
complete -c sprtool -n '__fish_seen_subcommand_from render' -l blender -r -F -d 'Blender program'
complete -c sprtool -n '__fish_seen_subcommand_from render' -l keep-script -d 'keep an edited script'
complete -c sprtool -n '__fish_seen_subcommand_from render' -a '(__sprtool_files_with_suffix .glb; __sprtool_files_with_suffix .gltf; __sprtool_files_with_suffix .blend)'
