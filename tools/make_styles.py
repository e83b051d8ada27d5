#!/usr/bin/python3
"""Writes the report and graph styles the data folder ships for the radar, chain, link and
coverage providers, the graph styles of satellites and accesses, the position, velocity and
LLA reports and the altitude and ground-track graphs of the other vehicles, and the properties
reports of transmitters and receivers, from the table below:

    tools/make_styles.py [STYLES_DIR]      (default data/PyxData/Styles)

Each style is one section over one provider of the class. A report lists the columns; a
graph takes the first element (time) as its x axis and the others as lines. Element names,
data types (0 real, 1 integer, 2 text) and unit types (dimension ids: 0 distance, 1
duration, 2 date, 3 angle, 6 none, 19 latitude, 20 longitude, 24 ratio and so on) are those
the providers describe. A graph's element marked Y2 is drawn on the second y axis, in a
section of its own: one axis a unit.
"""
import os
import sys

R, I, T = 0, 1, 2
DIST, DUR, DATE, ANG, NONE, LAT, LON = 0, 1, 2, 3, 6, 19, 20
ANGRATE, POWER, FREQ, AREARATE, SDIST, TEMP, STIME, RATIO, RCS, DOPPLER, SARTR, FREQT, PDENS = \
    7, 9, 10, 15, 18, 22, 23, 24, 25, 26, 27, 28, 29

VEL = 4
Y2 = "y2"  # the element's curve on the second y axis

TIME = ("Time", R, DATE)

# (kind, class, style name, title, provider display name, service, type word or None,
#  section property mask, elements [(element, data type, unit type)])
STYLES = [
    # the radar's access providers, on the access of a radar and its target
    ("rst", "Access", "Radar Geometry", "Radar geometry", "Radar Geometry", "InviewRadarGeometry", None, 2,
     [TIME, ("Rcvr Range", R, DIST), ("Rcvr Range Rate", R, DOPPLER), ("Rcvr Cone Angle", R, ANG),
      ("Xmtr Range", R, DIST), ("Range Sum", R, DIST), ("Closure", R, DOPPLER), ("Bistatic Angle", R, ANG)]),
    ("rst", "Access", "Radar Antenna", "Radar antenna", "Radar Antenna", "InviewRadarAntenna", None, 2,
     [TIME, ("Rcvr Ant Az", R, ANG), ("Rcvr Ant Elev", R, ANG), ("Rcvr Ant Gain", R, RATIO),
      ("Xmtr Ant Az", R, ANG), ("Xmtr Ant Elev", R, ANG), ("Xmtr Ant Gain", R, RATIO), ("Antenna Temp", R, TEMP)]),
    ("rst", "Access", "Radar Environment", "Radar environment", "Radar Environment", "InviewRadarEnvironment", None, 2,
     [TIME, ("Rcvr Prop Atten", R, RATIO), ("Xmtr Prop Atten", R, RATIO), ("Antenna Temp", R, TEMP),
      ("System Temp", R, TEMP), ("Rcvr Refracted Elev", R, ANG), ("Xmtr Refracted Elev", R, ANG)]),
    ("rst", "Access", "Radar RCS", "Radar cross section", "Radar RCS", "InviewRadarRCS", None, 2,
     [TIME, ("BodyFixed Az", R, ANG), ("BodyFixed El", R, ANG), ("Rho Angle", R, ANG), ("Theta Angle", R, ANG),
      ("Bistatic Angle", R, ANG), ("RCS", R, RCS)]),
    ("rst", "Access", "Radar Search and Track", "Radar search and track", "Radar SearchTrack", "InviewRadarSearchTrack", None, 2,
     [TIME, ("S/T SNR1", R, RATIO), ("S/T Integrated SNR", R, RATIO), ("S/T Pulses Integrated", I, NONE),
      ("S/T Integration Time", R, STIME), ("S/T Dwell Time", R, STIME), ("Noise Density", R, PDENS)]),
    ("rst", "Access", "Radar SAR", "Radar SAR", "Radar SAR", "InviewRadarSAR", None, 2,
     [TIME, ("SAR SNR", R, RATIO), ("SAR SCR", R, RATIO), ("SAR CNR", R, RATIO), ("SAR Az Resolution", R, DIST),
      ("SAR Rng Resolution", R, DIST), ("SAR Integration Time", R, DUR)]),
    # the radar's own properties
    ("rst", "Radar", "System Properties", "Radar system", "System Properties", "RadarSystemProps", None, 17,
     [("Monostatic", T, NONE), ("Transmitter", T, NONE), ("Antenna Type", T, NONE), ("Frequency", R, FREQ),
      ("Wavelength", R, SDIST), ("Peak Power", R, POWER), ("Antenna Temperature", R, TEMP)]),
    ("rst", "Radar", "SearchTrack Properties", "Radar search and track mode", "SearchTrack Properties",
     "RadarSrchTrkProps", None, 17,
     [("Enabled", T, NONE), ("Mode", T, NONE), ("PRF", R, FREQ), ("Unambig Range", R, DIST),
      ("Pulse Width", R, STIME), ("Integrated Pulses", I, NONE), ("Integration Mode", T, NONE)]),
    ("rst", "Radar", "SAR Properties", "Radar SAR mode", "SAR Properties", "RadarSarProps", None, 17,
     [("Enabled", T, NONE), ("Integration Time", R, DUR), ("Azimuth Resolution", R, DIST), ("PRF", R, FREQ),
      ("Rng Resolution", R, DIST), ("Bandwidth", R, FREQ), ("Pulse Width", R, STIME)]),
    # the chain's providers that shipped without a style
    ("rst", "Chain", "Object Access", "Chain object access", "Object Access", "ObjectAcc", None, 516,
     [("Strand Name", T, NONE), ("Start Time", R, DATE), ("Stop Time", R, DATE), ("Duration", R, DUR)]),
    ("rst", "Chain", "Strand Access", "Chain strand access", "Strand Access", "StrandAcc", None, 516,
     [("Strand Name", T, NONE), ("Start Time", R, DATE), ("Stop Time", R, DATE), ("Duration", R, DUR)]),
    ("rst", "Chain", "Time Ordered Access", "Chain accesses in time order", "Time Ordered Access", "TimeOrdAcc", None, 516,
     [("Access Number", I, NONE), ("Strand Name", T, NONE), ("Start Time", R, DATE), ("Start Azimuth", R, ANG),
      ("Start Elevation", R, ANG), ("Start Range", R, DIST), ("Stop Time", R, DATE), ("Duration", R, DUR)]),
    ("rst", "Chain", "Event Angle Between", "Angle between at the events", "Event Angle Between", "EventAngleBetween",
     None, 17, [("Time", R, DATE), ("Angle", R, ANG), ("Strand Name", T, NONE)]),
    ("rst", "Chain", "Event Data", "Chain access events", "Event Data", "EventData", None, 20,
     [("Strand Name", T, NONE), ("Event", T, NONE), ("ETime", R, DATE), ("Azimuth", R, ANG), ("Elevation", R, ANG),
      ("Range", R, DIST), ("Solar Elev", R, ANG)]),
    ("rst", "Chain", "TCA Ephemeris Data", "Chain closest approach", "TCA Ephemeris Data", "TCAEphData", None, 20,
     [("Strand Name", T, NONE), ("Time of Closest Approach", R, DATE), ("Range", R, DIST)]),
    ("rst", "Chain", "Access Data", "Chain link access", "Access Data", "ChainAccessData", None, 516,
     [("Access Number", I, NONE), ("Start Time", R, DATE), ("Stop Time", R, DATE), ("Duration", R, DUR)]),
    ("rst", "Chain", "Access AER Data", "Chain link azimuth, elevation and range", "Access AER Data", "ChainAERData",
     None, 514, [TIME, ("Azimuth", R, ANG), ("Elevation", R, ANG), ("Range", R, DIST)]),
    ("rst", "Chain", "Range Data", "Chain link range", "Range Data", "ChainRangeData", None, 514,
     [TIME, ("Strand Name", T, NONE), ("Range", R, DIST)]),
    ("rst", "Chain", "Base Object Data", "Accesses of the chain's base object", "Base Object Data", "BaseObjectData",
     None, 2, [TIME, ("Number Of Accesses", I, NONE), ("Access Objects", T, NONE)]),
    ("rst", "Chain", "Complete Cost Access", "Chain access by cost", "Complete Cost Access", "CostAcc", None, 516,
     [("Access Number", I, NONE), ("Start Time", R, DATE), ("Stop Time", R, DATE), ("Duration", R, DUR)]),
    ("rst", "Chain", "Strand Cost Access", "Chain strand access by cost", "Strand Cost Access", "CostStrandAcc", None, 516,
     [("Access Number", I, NONE), ("Start Time", R, DATE), ("Stop Time", R, DATE), ("Duration", R, DUR),
      ("Strand Name", T, NONE)]),
    ("rst", "Chain", "Cost Data", "Chain cost over time", "Cost Data", "CostData", None, 2,
     [("Access Number", I, NONE), TIME, ("Total Cost", R, NONE), ("Least Cost Path", T, NONE), ("Cost Type", T, NONE)]),
    # a chain from a transmitter to a receiver: its link budget over time
    ("rst", "Chain", "Link Information", "Chain link budget", "Link Information", "LinkInfo", None, 2,
     [TIME, ("EIRP", R, POWER), ("Range", R, DIST), ("Prop Loss", R, NONE), ("Rcvd. Iso. Power", R, POWER),
      ("C/No", R, NONE), ("Eb/No", R, NONE), ("BER", R, NONE)]),
    # graphs
    ("rsg", "Satellite", "Altitude", "Altitude", "LLA State", "LLAState", "Fixed", 2, [TIME, ("Alt", R, DIST)]),
    ("rsg", "Satellite", "Latitude Longitude", "Latitude and longitude", "LLA State", "LLAState", "Fixed", 2,
     [TIME, ("Lat", R, LAT), ("Lon", R, LON)]),
    ("rsg", "Satellite", "Beta Angle", "Beta angle", "Beta Angle", "BetaAngle", None, 2, [TIME, ("Beta Angle", R, ANG)]),
    # the share of the Sun's disc the satellite sees: 100 in sunlight, 0 in umbra
    ("rsg", "Satellite", "Eclipse", "Sunlight (percent of the Sun's disc)", "Solar Intensity", "SolarIntensity", None, 2,
     [TIME, ("Intensity", R, NONE)]),
    ("rsg", "Access", "AER", "Azimuth, elevation and range", "AER", "InviewAER", None, 2,
     [TIME, ("Azimuth", R, ANG), ("Elevation", R, ANG), ("Range", R, DIST, Y2)]),
    ("rsg", "Access", "Link Margin", "Link C/No and Eb/No", "Link Information", "LinkInfo", None, 2,
     [TIME, ("C/No", R, RATIO), ("Eb/No", R, RATIO)]),
    ("rsg", "Access", "Radar SNR", "Radar signal to noise", "Radar SearchTrack", "InviewRadarSearchTrack", None, 2,
     [TIME, ("S/T SNR1", R, RATIO), ("S/T Integrated SNR", R, RATIO)]),
    ("rsg", "FigureOfMerit", "Value by Time", "Figure of merit over time", "Overall Value", "CurrentValue", None, 2,
     [TIME, ("Average", R, NONE), ("Maximum", R, NONE), ("Minimum", R, NONE)]),
    ("rsg", "Chain", "Angle Between", "Angle between", "Angle Between", "AngleBetween", None, 514,
     [TIME, ("Angle", R, ANG)]),
] + [
    # the vehicles other than the satellite, on the vehicles' shared providers
    style for cls in ("Aircraft", "Ship", "GroundVehicle", "Missile", "LaunchVehicle") for style in (
        ("rst", cls, "Fixed Position", "Fixed position", "Cartesian Position", "CartPos", "Fixed", 2,
         [TIME, ("x", R, DIST), ("y", R, DIST), ("z", R, DIST)]),
        ("rst", cls, "Fixed Velocity", "Fixed velocity", "Cartesian Velocity", "CartVel", "Fixed", 2,
         [TIME, ("x", R, VEL), ("y", R, VEL), ("z", R, VEL)]),
        ("rst", cls, "LLA Position", "Latitude, longitude and altitude", "LLA State", "LLAState", "Fixed", 2,
         [TIME, ("Lat", R, LAT), ("Lon", R, LON), ("Alt", R, DIST)]),
        ("rsg", cls, "Altitude", "Altitude", "LLA State", "LLAState", "Fixed", 2, [TIME, ("Alt", R, DIST)]),
        ("rsg", cls, "Latitude Longitude", "Latitude and longitude", "LLA State", "LLAState", "Fixed", 2,
         [TIME, ("Lat", R, LAT), ("Lon", R, LON)]))
] + [
    # the properties every model of the radio has (EIRP, gain, G/T and the noise figure belong
    # to some models only, and a missing row leaves a report without data)
    ("rst", "Transmitter", "Basic Properties", "Transmitter properties", "Basic Properties", "BasicProps", None, 17,
     [("Frequency", R, FREQ), ("Data Rate", R, NONE), ("Polarization", T, NONE), ("Gains & Losses", R, NONE)]),
    ("rst", "Receiver", "Basic Properties", "Receiver properties", "Basic Properties", "BasicProps", None, 17,
     [("Polarization", T, NONE), ("Pre-Receive GL", R, NONE), ("Pre-Demod GL", R, NONE)]),
]

COLORS = [2, 4, 3, 7, 8, 9]  # red, blue, green, magenta, orange, purple


def element(provider, service, typ, name, dtype, unit, indep=False, color=None):
    full = provider + ("-" + typ if typ else "") + "-" + name
    out = ["BEGIN Element", "\tName\t\t" + full]
    if indep:
        out += ["\tIsIndepVar\t\tYes", "\tIndepVarName\t\t" + name]
    out += ["\tTitle\t\t" + name, "\tService\t\t" + service]
    if typ:
        out.append("\tType\t\t" + typ)
    out += ["\tElement\t\t" + name, "\tDataType\t\t%d" % dtype, "\tUnitType\t\t%d" % unit]
    if color is not None:
        out += ["\tLineStyle\t\t0", "\tLineWidth\t\t1", "\tLineColor\t\t%d" % color, "\tPointStyle\t\t0",
                "\tPointSize\t\t0", "\tPointColor\t\t%d" % color]
    out += ["\tUseScenUnits\t\tYes", "END Element", ""]
    return out


def join_titles(names):
    """"Azimuth and elevation", "Range": the names of what an axis plots."""
    names = [names[0]] + [n[0].lower() + n[1:] for n in names[1:]]
    return names[0] if len(names) == 1 else ", ".join(names[:-1]) + " and " + names[-1]


def style(kind, cls, name, title, provider, service, typ, mask, elems):
    graph = kind == "rsg"
    out = ["pyx.v.4.0", "", "BEGIN ReportStyle", "Name\t\t" + name, "", "BEGIN ClassId", "\tClass\t\t" + cls,
           "END ClassId", "", "BEGIN Header", "\tStyleType\t\t%d" % (1 if graph else 0), "\tTitle\t\t" + title,
           "\tDate\t\tYes", "\tName\t\tYes"]
    if graph:
        out += ["\tNumAnnotations\t\t5", "\tViewableDuration\t\t3600"]
    axes = [[e for e in elems[1:] if Y2 not in e[3:]], [e for e in elems[1:] if Y2 in e[3:]]] if graph else [elems]
    axes = [a for a in axes if a]
    def section(number, lines):
        return ["BEGIN Section", "\tName\t\tSection %d" % number, "\tClassName\t\t" + cls,
                "\tNameInTitle\t\tNo", "\tExpandMethod\t\t0", "\tPropMask\t\t%d" % mask, "\tShowIntervals\t\tNo",
                "\tNumIntervals\t\t0", "\tNumLines\t\t%d" % lines, ""]
    out += ["\tNumSections\t\t%d" % len(axes), "END Header", ""] + section(1, 2 if graph else 1)
    if graph:
        first = elems[0]
        colour = 0
        for number, axis in enumerate(axes, 1):
            if number > 1:
                out += ["END Section", ""] + section(number, 2)
            # each axis titled by what it plots, the first by the style's title when it plots all
            axis_title = title if len(axes) == 1 else join_titles([n for n, *_ in axis])
            out += ["BEGIN Line", "\tName\t\tLine 1", "\tTitle\t\t" + first[0], "\tNumElements\t\t1", ""]
            out += element(provider, service, typ, first[0], first[1], first[2], indep=True)
            out += ["END Line", "", "BEGIN Line", "\tName\t\tLine 2", "\tTitle\t\t" + axis_title,
                    "\tNumElements\t\t%d" % len(axis), ""]
            for n, d, u, *_ in axis:
                out += element(provider, service, typ, n, d, u, color=COLORS[colour % len(COLORS)])
                colour += 1
            if number < len(axes):
                out += ["END Line", ""]
    else:
        # a time column indexes the rows of a report over time
        out += ["BEGIN Line", "\tName\t\tLine 1", "\tNumElements\t\t%d" % len(elems), ""]
        for n, d, u in elems:
            out += element(provider, service, typ, n, d, u, indep=n == "Time")
    out += ["END Line", "END Section", "END ReportStyle", ""]
    return "\n".join(out)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "data/PyxData/Styles"
    for kind, cls, name, *rest in STYLES:
        folder = os.path.join(root, cls)
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name.replace(" ", "_") + "." + kind)
        with open(path, "w") as f:
            f.write(style(kind, cls, name, *rest))
        print(path)


if __name__ == "__main__":
    main()
