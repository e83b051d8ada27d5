NEW / Scenario run2
# the next one names a class that is not there
NEW / */Nothing x
CHECKSCENARIO /
