pyx.v.4.0
BEGIN Body
    Value plain
END Body
