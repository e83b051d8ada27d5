pyx.v.4.0

BEGIN Radar

Name        r1

	BEGIN System


BEGIN RadarAntenna

	Type                    Gaussian

	BEGIN Boresight

		RotationType    0
	END Boresight

	BEGIN Gaussian
		Efficiency       5.500000e-01
		Dimension        1.000000e+00
	END Gaussian

END RadarAntenna


		Monostatic		No
		BistaticXmtr		Scenario/s1/Facility/f2/Radar/x
		PeakPower		4.550000e+01
		Wavelength		0
		FreqMode		0
		NoiseFigure		2.250000e+00
		RcvTranLineLoss		3
		AntennaOhmicLoss		0.000000e+00
		RcvTranLineTemp		2.900000e+02
		AntennaThermalTemp		2.900000e+02
	NumPostXmtGainLoss      2

BEGIN GainLoss

	Description      Radome
	Value            -1.500000

END GainLoss

BEGIN GainLoss

	Description      Feed
	Value            -0.25

END GainLoss

	END System

	BEGIN SearchTrack

		Enabled		Yes
		Mode		0
		SubMode		2
		PRF		1.000000e+03
		UnambigRng		1.498962e+05
		UnambigVel		2.500000e+01
		PulseWidthMode		1
		PulseWidth		1.000000e-07
		DutyFactor		1.000000e-04
		MLCFilter		On
		MLCFilterBW		1.000000e+01
		SLCFilter		No
		SLCFilterBW		0.000000e+00
		IntGainMode		0
		IntGainGoalVal		1.600000e+01 1 1.000000e+00
		IntGainFlag		3
		IntGainVal		1.000000e+00
		IntGainExp		1.000000e+00
		IntGainFile		missing.ig

	END SearchTrack

	BEGIN SAR

		Enabled		No
		SARMode		0
		IntegrationTime		1.000000e+00
		AzimuthResolution		1.000000e+01
		PRFMode		0
		PRF		1.000000e+03
		UnambigRng		1.498962e+05
		AzBroadFactor		1.200000e+00
		RngBroadFactor		1.200000e+00
		IFBandwidth		1.000000e+08
		RngResMode		1
		RangeResolution		1.000000e+01
		Bandwidth		1.798755e+07
		PCRMode		0
		PulseCompRatio		1.000000e+03
		Pulsewidth		5.559402e-05
		SceneDepth		4.632830e+04
		RangeChirp		3.235500e+11
		MultNoiseRatio		-2.000000e+01

	END SAR

	BEGIN Options

		SunNoise                On
		EarthNoise              Off
		RainModel               On
		OutagePercent           0.250000

	END Options

	BEGIN Refraction

		RefractionModel	4/3 Earth Radius Method

	END Refraction


	BEGIN Graphics

		ShowRdr		Yes
		ShowXmtTgt		No
		ShowXmtRdr		Yes
		LineWidth		2.000000e+00
		LineColor		5
		LineStyle		1
		XmtTgtWidth		1.000000e+00
		XmtTgtColor		6
		XmtTgtLineStyle		3
		XmtRdrWidth		1.000000e+00
		XmtRdrColor		7
		XmtRdrStyle		4

	END Graphics

END Radar

