# The host package's own version rules (it has no 32/64-bit check, being headers only).
include(/usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake)
