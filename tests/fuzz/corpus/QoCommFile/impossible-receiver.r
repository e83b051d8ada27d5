pyx.v.4.0
BEGIN Receiver
Name r
BEGIN Specs
Model 0
G/T inf
Autoscale Off
Bandwidth 0
RainModel On
OutagePercent -3
END Specs
END Receiver
