pyx.v.3.0
# Scenario written on another system: CR LF line ends
BEGIN Scenario
  Name  My Scenario  
  BEGIN Epoch
    Value 1
  END Epoch
  # BEGIN Units
  BEGIN Epoch
    Value 2
  END Epoch
  BEGIN Units
    Value km
  END Units
END Scenario
BEGIN Units
  Value after
END Units
