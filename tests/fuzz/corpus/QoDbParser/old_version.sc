pyx.v.3.0
BEGIN Scenario
BEGIN Epoch
Epoch 1 Jan 1992 00:00:00.00
END Epoch
# BEGIN Units
END Scenario
