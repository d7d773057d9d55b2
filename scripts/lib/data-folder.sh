# comms_settings FOLDER ADDRESS: makes FOLDER (and its parents) and puts in it the window's
# settings file for a stand-in thermometer at ADDRESS over Ethernet. Line endings as the
# program writes them.
comms_settings() {
  local folder=$1 address=$2
  mkdir -p "$folder"
  printf '%s\r\n' "[start]" "[Communication Settings]" "SerialAddress 0" "SerialBaudRate 3" \
    "SerialPort 1" "SerialUnitAddress 1" "UseTcpMode 1" "IpAddress $address" "IpPort 2101" \
    "[end]" "" >"$folder/CommsSettings.cfg"
}

# data_folder FOLDER ADDRESS: the settings file as above, and a default configuration, so the
# window starts without the message that no default configuration is there even when it has
# none of its own to put there (programs run from the build tree by tools and tests).
data_folder() {
  local folder=$1 address=$2
  comms_settings "$folder" "$address"
  if [[ ! -e $folder/default.zcf ]]; then
    printf '%s\r\n' "[start]" "[Configuration information]" "LBL ZEMRA" "IRU 0" "TFN 0" \
      "A1L 0" "A1M 1" "A1C 0" "A2L 0" "A2M 1" "A2C 0" "OMX 1000" "OMN 0" "OPT 0" "ANC 0" \
      "UAP 1000" "[end]" "" >"$folder/default.zcf"
  fi
}
