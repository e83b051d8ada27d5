#!/bin/bash
# Makes the add-ons' demonstration scenario data/PyxData/Scenarios/Constellation with the
# program itself: a Walker constellation "Ring" of six satellites (three planes of two, 55
# degrees, 700 km) seeded by Lead, the facilities Canberra and Hobart, a monostatic radar at
# Canberra, the chain Relay from Canberra through the constellation to Hobart, the chain Pass of
# Canberra and one satellite, and a coverage definition of the tropics with a figure of merit
# of the satellites in view; six hours, ephemeris every five minutes to keep the files small.
#   tools/make_demo_scenario.sh PYX [OUT_DIR]
set -eu
pyx=$1
here=$(cd "$(dirname "$0")/.." && pwd)
out=${2:-$here/data/PyxData/Scenarios/Constellation}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out" "$work/home"
start='"1 Jul 2007 12:00:00.00"' stop='"1 Jul 2007 18:00:00.00"'
cat >"$work/make.cmd" <<CMD
NEW / Scenario Constellation
SETTIMEPERIOD */ $start $stop
SETEPOCH */ $start
NEW / */Satellite Lead
SETSTATECLASSICAL */Satellite/Lead J2Perturbation $start $stop 300 J2000 $start 7078137.0 0.0 55.0 0 0 0
WALKER */Satellite/Lead 3 2 1 360 YES Ring
NEW / */Facility Canberra
SETPOSITION */Facility/Canberra GEODETIC -35.4014 148.9817 0.69
NEW / */Facility Hobart
SETPOSITION */Facility/Hobart GEODETIC -42.8806 147.3250 0.05
NEW / */Facility/Canberra/Radar Tracker
SETANTENNA */Facility/Canberra/Radar/Tracker RectangularPattern 30 0 720 720
SETRDRDEFN */Facility/Canberra/Radar/Tracker MONOSTATIC 30 WAVE 0.05
SETRDROPTIONS */Facility/Canberra/Radar/Tracker RAINMODEL OFF
NEW / */Chain Relay
ADDOBJECT */Chain/Relay Facility/Canberra
ADDOBJECT */Chain/Relay Constellation/Ring
ADDOBJECT */Chain/Relay Facility/Hobart
NEW / */Chain Pass
ADDOBJECT */Chain/Pass Facility/Canberra
ADDOBJECT */Chain/Pass Satellite/Lead11
NEW / */CoverageDefinition Cover
COVGRID */CoverageDefinition/Cover DEFINITION LATBOUNDS -30 30
COVGRID */CoverageDefinition/Cover RESOLUTION LATLON 10
ASSIGNASSET */CoverageDefinition/Cover */Constellation/Ring
NEW / */CoverageDefinition/Cover/FigureOfMerit Assets
FOMDEFINE */CoverageDefinition/Cover/FigureOfMerit/Assets DEFINITION NASSET AVERAGE
SAVE / * $work/out
CMD
(cd "$work" && env -u DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
   XDG_DATA_HOME="$work/home/share" PYX_HOME="$here/data" "$pyx" --run "$work/make.cmd")
mkdir -p "$out"
rm -f "$out"/*
cp "$work"/out/* "$out"/
ls -l "$out"
