#!/usr/bin/env bash
# Builds Qt (qtbase only) as static libraries for 64-bit Windows with the
# project's mingw-w64 toolchain, once per machine, for the Windows dashboard
# Vellora_Config.exe. Debian ships no mingw Qt, so we cross-build Debian's own
# qt6-base source package, the same version as the Linux Qt, with Qt's host
# tools (moc, rcc, uic) taken from qt6-base-dev-tools.
#
#   nice -n 19 tools/build_mingw_qt.sh      # prints the install prefix at the end
#   tools/build_mingw_qt.sh --if-built      # the prefix if already built, else exit 3
#
# Result: ${VELLORA_CACHE_DIR:-/var/cache/vellora}/qt6-mingw-<version>-<options hash>/
# with a stamp file; a second run with the same version and options does nothing.
# Takes about 25 minutes of two idle cores; an interrupted run resumes. Needs root only for the apt steps
# (tools/setup.sh, tools/enable_deb_src.sh) and for writing the cache folder.
set -euo pipefail
# Standard output carries only the prefix (tools/cached_build.sh).
# shellcheck source=tools/cached_build.sh
. "$(dirname "$0")/cached_build.sh"

version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)
if [ -z "$version" ]; then
  echo "qt6-base-dev-tools is not installed (run tools/setup.sh)" >&2
  exit 1
fi

# What the dashboard needs: Core, Gui, Widgets and the Windows platform plugin.
# tabletevent is off because Debian's tarball lacks wintab.h; Qt 6.4's Windows
# platform plugin does not compile without OpenGL, so desktop OpenGL stays on.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_libpng=OFF
  -DFEATURE_system_jpeg=OFF
  -DFEATURE_tabletevent=OFF
  -DINPUT_opengl=desktop
  # Parts of QtGui and QtWidgets the dashboard never uses (GDI draws its text,
  # so FreeType is not needed either): fewer files to compile.
  -DFEATURE_freetype=OFF
  -DFEATURE_pdf=OFF
  -DFEATURE_movie=OFF
  -DFEATURE_gif=OFF
  -DFEATURE_jpeg=OFF
  -DFEATURE_textodfwriter=OFF
  -DFEATURE_textmarkdownreader=OFF
  -DFEATURE_textmarkdownwriter=OFF
  -DFEATURE_undocommand=OFF
  -DFEATURE_undostack=OFF
  -DFEATURE_undogroup=OFF
  -DFEATURE_undoview=OFF
  -DFEATURE_mdiarea=OFF
  -DFEATURE_calendarwidget=OFF
  -DFEATURE_datetimeedit=OFF
  -DFEATURE_dial=OFF
  -DFEATURE_lcdnumber=OFF
  -DFEATURE_syntaxhighlighter=OFF
  -DFEATURE_fontdialog=OFF
  -DFEATURE_colordialog=OFF
  -DFEATURE_wizard=OFF
  -DFEATURE_sessionmanager=OFF
  -DFEATURE_vulkan=OFF
  # More of the same. Qt 6.4 does not build with every unused part off:
  # widgets/compat/removed_api.cpp includes the tool and menu bar headers
  # whatever the configuration, so main windows and menu bars stay; with dock
  # widgets on and tab widgets off, qmainwindowlayout.cpp does not compile, so
  # dock widgets go too. The Vista style plugin needs spin boxes and input
  # dialogs; the dashboard draws with Fusion, so the plugin goes.
  -DFEATURE_style_windowsvista=OFF
  # Direct2D stays: without it Qt 6.4 draws colour fonts (the dashboard's emoji)
  # with GDI, in black and white. Only its platform plugin, which the dashboard
  # never loads, goes (it compiles the Windows plugin's sources a second time).
  -DFEATURE_direct2d1_1=OFF
  -DFEATURE_harfbuzz=OFF
  -DFEATURE_graphicsview=OFF
  -DFEATURE_filedialog=OFF
  -DFEATURE_errormessage=OFF
  -DFEATURE_progressdialog=OFF
  -DFEATURE_tableview=OFF
  -DFEATURE_listwidget=OFF
  -DFEATURE_columnview=OFF
  -DFEATURE_datawidgetmapper=OFF
  -DFEATURE_textbrowser=OFF
  -DFEATURE_splashscreen=OFF
  -DFEATURE_fontcombobox=OFF
  -DFEATURE_keysequenceedit=OFF
  -DFEATURE_commandlinkbutton=OFF
  -DFEATURE_toolbox=OFF
  -DFEATURE_splitter=OFF
  -DFEATURE_statusbar=OFF
  -DFEATURE_tabwidget=OFF
  -DFEATURE_tabbar=OFF
  -DFEATURE_dockwidget=OFF
  -DFEATURE_spinbox=OFF
  -DFEATURE_scroller=OFF
  -DFEATURE_systemtrayicon=OFF
  -DFEATURE_picture=OFF
  -DFEATURE_ico=OFF
  -DFEATURE_mimetype=OFF
  -DFEATURE_jalalicalendar=OFF
  -DFEATURE_islamiccivilcalendar=OFF
  -DFEATURE_hijricalendar=OFF
)
toolchain="$PWD/cmake/toolchain-mingw64.cmake"
# Keyed by what changes the libraries: Qt's version, the options and the
# cross compiler's version (not the toolchain file's text, which other builds edit).
compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
hash=$( { echo "$version"; printf '%s\n' "${options[@]}"; echo "$compiler"; } | sha256sum | cut -c1-12)
upstream=${version%%+*}
prefix="$cache_root/qt6-mingw-$upstream-$hash"
stamp="$prefix/.vellora-built"

cached() { [ -f "$stamp" ] && print_result "$prefix"; }
cached && exit 0
# --if-built: only say whether it is there (exit 3 when not), build nothing.
[ "${1:-}" = --if-built ] && exit 3
reuse_or_lock "$prefix.lock"

work="$prefix.work"
configured="$work/.vellora-configured"
# An interrupted build resumes: once configured, ninja picks up where it stopped.
fetch_and_configure() {
  rm -rf "$work" "$prefix"
  mkdir -p "$work"
  # The source package comes through apt, from the same archives as the
  # machine's binary packages. apt checks the downloaded files against the
  # signed archive index, dpkg-source against the .dsc.
  enable_deb_src
  fetch_debian_source qt6-base "$work" "$version"

  cmake -G Ninja -S "$work/src" -B "$work/build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${options[@]}"
  touch "$configured"
}
[ -f "$configured" ] || fetch_and_configure
cmake --build "$work/build" -j "${VELLORA_QT_JOBS:-2}"
cmake --install "$work/build"

{ echo "qt6-base $version"; echo "mingw g++ $compiler"; printf '%s\n' "${options[@]}"; } > "$stamp"
rm -rf "$work"
print_result "$prefix"
