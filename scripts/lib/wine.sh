# Shared by scripts/test, scripts/run and scripts/screenshots: a Wine prefix of the project's own, an
# X display, and a persistent Wine server, all stopped again by wine_stop.

WINE_LOADER=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
export WINEDEBUG=-all
# Code page 932, as on a Japanese Windows. scripts/setup makes the locale: Wine takes the code page
# from the name alone, but without the locale it reads and writes non-ASCII Unix file names wrongly.
export LC_ALL=ja_JP.UTF-8

_xvfb_pid=

# The set-up's version, kept in the prefix's mark: a prefix marked with another one (or none) was
# set up differently and is made again. Count it up with every change to wine_prefix.
_prefix_version=2

# wine_prefix DIR: makes DIR a ready prefix once: a virtual desktop (so windows have frames and
# there is a tray, as on Windows), Wine's own fonts, the Japanese font of the dialog, and no crash
# dialog that could hold a failing test open.
wine_prefix() {
    export WINEPREFIX=$1
    [ "$(cat "$WINEPREFIX/.pelmo-ready" 2>/dev/null)" = "$_prefix_version" ] && return 0
    # A server still running on the old prefix would go on using its files.
    if [ -d "$WINEPREFIX" ]; then "$WINESERVER" -k >/dev/null 2>&1 || true; fi
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    echo "wine: making the Wine prefix in $WINEPREFIX (once; about 15 s)"
    WINEDLLOVERRIDES="mscoree,mshtml=" "$WINE_LOADER" wineboot -i >/dev/null 2>&1
    "$WINE_LOADER" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    "$WINE_LOADER" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1000x700 /f >/dev/null 2>&1
    "$WINE_LOADER" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    # Debian's Wine 8.0 looks for its own fonts in "<data dir>\../fonts", a name that leads nowhere,
    # so it never reads the folder where fonts-wine puts them. Without Marlett, the symbol font of
    # the caption buttons, minimise, maximise and close show as the letters "0", "1" and "r" (in
    # every locale). The Path value of Wine's font settings adds that folder.
    "$WINE_LOADER" reg add 'HKCU\Software\Wine\Fonts' /v Path /d "$(winepath_of /usr/share/wine/fonts)" /f >/dev/null 2>&1
    local reg=$WINEPREFIX/fonts.reg
    printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
        '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
        '"ＭＳ Ｐゴシック"="IPAPGothic"' '"ＭＳ ゴシック"="IPAGothic"' '' |
        iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
    "$WINE_LOADER" regedit /S "$(winepath_of "$reg")" >/dev/null 2>&1
    "$WINESERVER" -w
    echo "$_prefix_version" >"$WINEPREFIX/.pelmo-ready"
}

# The Windows name of a Linux path inside the prefix's Z: drive.
winepath_of() { printf 'Z:%s' "$(printf '%s' "$1" | tr '/' '\\')"; }

# wine_display: uses the caller's display when there is one, else starts Xvfb on a free display.
wine_display() {
    if [ -n "${DISPLAY:-}" ] && [ "${PELMO_OWN_DISPLAY:-0}" != 1 ]; then
        return 0
    fi
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    setsid Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    _xvfb_pid=$!
    local number=
    read -r number <"$fifo" || true
    rm -f "$fifo"
    if [ -z "$number" ]; then
        echo "wine: Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=:$number
}

# wine_server_start: a persistent Wine server, and Wine's own background processes (services, the
# desktop with its tray) started now with their output going nowhere. Started later by a test, they
# would inherit the test's output and keep CTest waiting for it after the test had ended.
wine_server_start() {
    "$WINESERVER" -p >/dev/null 2>&1 &
    "$WINE_LOADER" wineboot >/dev/null 2>&1 </dev/null
    "$WINE_LOADER" explorer.exe /desktop=Default,1000x700 >/dev/null 2>&1 </dev/null &
    sleep 1
}

# wine_stop: ends the prefix's Wine server and every program of it (when WINEPREFIX is set), then
# the Xvfb that wine_display started. The programs go first ("wineserver -k" returns once they are
# gone): a Wine program whose display is stopped under it prints an X error on its terminal.
wine_stop() {
    [ -n "${WINEPREFIX:-}" ] && "$WINESERVER" -k >/dev/null 2>&1 || true
    _xvfb_stop
}

# wine_leave: for a run that leaves the Wine server running, since programs of the prefix that it
# did not start may still run. Stops the Xvfb that wine_display started, but only once no process
# of the prefix uses it: Wine starts its desktop (with the tray) for the first program that needs
# it, with that program's display, and it stays there until the server ends, a few seconds after
# the prefix's last program. A run that started it waits for that end; a run whose program only
# talked to a running copy stops its Xvfb at once.
wine_leave() {
    if [ -n "$_xvfb_pid" ] && _display_in_use; then
        "$WINESERVER" -w >/dev/null 2>&1 || true
    fi
    _xvfb_stop
}

# Whether a process of the prefix (WINEPREFIX) was started with the Xvfb's display. Only builtins
# read the environments, so that no process of this shell's own is counted.
_display_in_use() {
    local environ variable prefix display
    [ -n "${WINEPREFIX:-}" ] || return 1
    for environ in /proc/[0-9]*/environ; do
        prefix= display=
        while IFS= read -r -d '' variable; do
            case $variable in
                WINEPREFIX=*) prefix=${variable#WINEPREFIX=} ;;
                DISPLAY=*) display=${variable#DISPLAY=} ;;
            esac
        done 2>/dev/null <"$environ" || true
        [ "$prefix" = "$WINEPREFIX" ] && [ "$display" = "$DISPLAY" ] && return 0
    done
    return 1
}

_xvfb_stop() {
    if [ -n "$_xvfb_pid" ]; then
        kill "$_xvfb_pid" 2>/dev/null || true
        wait "$_xvfb_pid" 2>/dev/null || true
        _xvfb_pid=
    fi
}
