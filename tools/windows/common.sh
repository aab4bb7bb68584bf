# Where the Windows build keeps what it cross-built once: outside the clone, shared by
# every clone on the machine. Sourced by build.sh and test.sh.
cache=${VANTREL_WINDOWS_CACHE:-/var/cache/vantrel-windows}
# Folders the Windows programs take their DLLs from: the cross-built libraries and the
# compiler's own run-time.
dll_folders=("$cache/qtbase/bin" "$cache/libjpeg-turbo/bin" /usr/lib/gcc/x86_64-w64-mingw32/*-posix
  /usr/x86_64-w64-mingw32/lib)
# The families the windows and the examination report name (none ships with Windows):
# the texts', the clock's, the Chinese fallback and the report's fixed-width face for its
# checksums, which a proportional face would draw with ligatures ("ff" as one letter).
window_fonts=(/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
  /usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf
  /usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf
  /usr/share/fonts/truetype/wqy/wqy-microhei.ttc)
