# fish completion for savemend: saved games to repair.
complete -c savemend -l version -d 'print the version'
