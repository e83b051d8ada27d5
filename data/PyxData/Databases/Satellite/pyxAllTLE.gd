BEGIN DatabaseUpdate
    LASTUPDATE 2006-06-26
END DatabaseUpdate
