# fish completion for framesmith: a kind option, then a sprite id.
complete -c framesmith -f
complete -c framesmith -n '__fish_is_first_arg' -o u -d 'convert a unit (guNN.txt)'
complete -c framesmith -n '__fish_is_first_arg' -o c -d 'convert a city (gcNNN.txt)'
complete -c framesmith -n '__fish_is_first_arg' -o g -d 'convert a trade good (ggNN.txt)'
complete -c framesmith -n '__fish_is_first_arg' -o x -d 'convert an effect (gxNN.txt)'
complete -c framesmith -n '__fish_is_first_arg' -o p -d 'convert a projectile (gpNN.txt)'
complete -c framesmith -n '__fish_is_first_arg' -l version -d 'print the version'
complete -c framesmith -n 'test (count (commandline -opc)) -eq 2; and not __fish_seen_argument -l version' -a '(seq 0 99)'
