BEGIN GdComboSearchList
BEGIN Owner
END Owner
BEGIN Mission
END Mission
END GdComboSearchList
