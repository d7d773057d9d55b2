# libmosquitto, the MQTT client library behind `zemractl publish`. Publishing is part of the
# command-line tool, so a build without the library stops here rather than leave it out.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(MOSQUITTO QUIET IMPORTED_TARGET GLOBAL libmosquitto)
endif()
if(NOT MOSQUITTO_FOUND)
  message(FATAL_ERROR
    "zemractl publishes to MQTT brokers through libmosquitto, and CMake could not find it "
    "(pkg-config module libmosquitto).\n"
    "Install what the build needs with ./scripts/setup (Debian: libmosquitto-dev pkg-config).")
endif()
add_library(zemra::mosquitto ALIAS PkgConfig::MOSQUITTO)
