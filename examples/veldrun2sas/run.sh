#!/bin/sh
# Writes the SAS program for the cars example without running SAS: /bin/true stands in for it,
# -svsc keeps the program (veldrun2sas.sas) and -names lists the short SAS names.
cd "$(dirname "$0")"
VELDRUN_SAS=/bin/true "${VELDRUN_BIN:-../../build/bin}/veldrun2sas" cars sasuser.cars -svsc -names cars.names
