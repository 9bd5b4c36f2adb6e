# stb (libstb-dev) for the Windows cross build. Debian's libstb.a is a Linux
# library, so a program that uses stb_image compiles its implementation itself
# (one source file defining STB_IMAGE_IMPLEMENTATION). Both include styles
# work: <stb_image.h> (the pkg-config one) and <stb/stb_image.h>.
include(${CMAKE_CURRENT_LIST_DIR}/../host_headers.cmake)
vellora_host_headers(stb::stb stb RAW /usr/include/stb)
