# Sourced by the scripts of scripts/: their usage text and the build folder they use.
# Expects $root (the checkout) and $script (the script's name, for messages).

# Prints the comment block at the top of a script, without its "# ": its usage.
corvane_usage() {
    sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$1"
}

# corvane_build_folder GIVEN VARIABLE DEFAULT: the build folder, made absolute against the
# folder the script was started in: GIVEN (the --build value) when set, else the
# environment's VARIABLE, else DEFAULT in the checkout.
corvane_build_folder() {
    local folder="${1:-${!2:-$root/$3}}"
    [[ "$folder" == /* ]] || folder="$PWD/$folder"
    realpath -m "$folder"
}

# Whether a file can be made in the folder (which the permission bits alone do not tell
# for root, nor on a read-only file system).
corvane_can_write() {
    local probe
    probe="$(mktemp "$1/.corvane-write-test.XXXXXX" 2>/dev/null)" || return 1
    rm -f "$probe"
}

# corvane_check_build_folder FOLDER VARIABLE: makes FOLDER and makes sure it can be
# written, before CMake gives its own errors about it. A copy of a built tree (cp -a)
# keeps a CMakeCache.txt that names the folder it was made in, which CMake refuses: such
# a folder is configured afresh. One that holds another checkout's build is left alone.
corvane_check_build_folder() {
    local folder="$1" variable="$2" cache="$1/CMakeCache.txt" made_in made_from
    if ! { mkdir -p "$folder" 2>/dev/null && corvane_can_write "$folder"; }; then
        if [[ "$folder" == "$root"/* ]] && ! corvane_can_write "$root"; then
            echo "$script: the checkout $root cannot be written (it is read-only, or not yours)," >&2
            echo "$script: so neither can its build folder $folder." >&2
        elif [[ -e "$folder" ]]; then
            echo "$script: the build folder $folder cannot be written (it belongs to $(stat -c %U "$folder"))." >&2
        else
            echo "$script: the build folder $folder cannot be made." >&2
        fi
        echo "$script: build in a folder you can write, outside the checkout: give --build DIR, or set" >&2
        echo "$script: $variable=DIR in the environment (--help tells more)." >&2
        exit 1
    fi
    [[ -f "$cache" ]] || return 0
    made_in="$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' "$cache")"
    made_from="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")"
    if [[ "$(realpath -m "$made_in")" != "$folder" ]]; then
        echo "$script: $folder is a copy of the build in $made_in; configuring it afresh"
        rm -rf "$cache" "$folder/CMakeFiles"
    elif [[ "$(realpath -m "$made_from")" != "$root" ]]; then
        echo "$script: $folder holds the build of $made_from, not of $root;" >&2
        echo "$script: give another build folder (--build DIR, or $variable=DIR)." >&2
        exit 1
    fi
}
