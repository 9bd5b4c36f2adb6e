# Sourced by the Wine test scripts: wine_fonts_without_color_emoji DIR points
# FONTCONFIG_FILE at a font list made in DIR that holds every font of the
# machine but the colour emoji ones, for the Wine runs that follow.
#
# Why: Wine offers the host's fonts to Windows programs, and Qt 6.4's Windows
# font code crashes when its fallback loads a colour bitmap face under Wine
# (the outline metrics it reads back are garbage). Windows has no such face;
# the dashboard shows emoji, so its windows hit it. Wine reads fontconfig's
# folder caches whole, so a fontconfig rule cannot hide one file: the list
# holds links to the other files instead.
wine_fonts_without_color_emoji() {
  local dir=$1 file
  mkdir -p "$dir/fonts" "$dir/cache"
  fc-list --format '%{file}\n' | sort -u | while IFS= read -r file; do
    case "$file" in
      *ColorEmoji* | *Color-Emoji*) ;;
      *) ln -sf "$file" "$dir/fonts/" ;;
    esac
  done
  cat > "$dir/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$dir/fonts</dir>
  <cachedir>$dir/cache</cachedir>
</fontconfig>
CONF
  FONTCONFIG_FILE=$dir/fonts.conf
  export FONTCONFIG_FILE
}
