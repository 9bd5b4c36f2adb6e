# Finds Qt 6 for the dashboard window: Debian's on Linux; in the Windows cross
# build, the static mingw Qt that tools/build_mingw_qt.sh prints the prefix of,
# given as -DVELLORA_MINGW_QT_DIR=<prefix> (or in the environment variable of
# the same name). Included at the top level so tests and benchmarks see Qt.
if(NOT (WIN32 AND CMAKE_CROSSCOMPILING))
  find_package(Qt6 6.4 QUIET COMPONENTS Widgets Test)
  return()
endif()

set(VELLORA_MINGW_QT_DIR "$ENV{VELLORA_MINGW_QT_DIR}" CACHE PATH
    "Install prefix of the static mingw-w64 Qt made by tools/build_mingw_qt.sh")
if(NOT VELLORA_MINGW_QT_DIR)
  return()  # src/gui says that only the model is built
endif()
if(NOT EXISTS "${VELLORA_MINGW_QT_DIR}/.vellora-built")
  message(FATAL_ERROR "VELLORA_MINGW_QT_DIR=${VELLORA_MINGW_QT_DIR} holds no finished Qt build")
endif()
# Qt's host tools (moc, rcc, uic) come from the Linux Qt of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
list(APPEND CMAKE_FIND_ROOT_PATH "${VELLORA_MINGW_QT_DIR}")
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test PATHS "${VELLORA_MINGW_QT_DIR}/lib/cmake" NO_DEFAULT_PATH)
set(VELLORA_STATIC_QT ON)
