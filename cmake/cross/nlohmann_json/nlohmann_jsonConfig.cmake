# nlohmann-json for the Windows cross build: Debian's headers, nothing else of /usr/include.
include(${CMAKE_CURRENT_LIST_DIR}/../host_headers.cmake)
vellora_host_headers(nlohmann_json::nlohmann_json nlohmann)
