BEGIN GdComboSearchList
BEGIN Country
Andorra
Antarctica
Argentina
Australia
Bangladesh
Brazil
Canada
Chile
Cyprus
Estonia
Falkland Islands
Greenland
Guinea-Bissau
Indonesia
Italy
Kazakhstan
Kiribati
Malta
Mexico
Morocco
Mozambique
Niue
Palestine
Papua New Guinea
Romania
Russia
Samoa (American)
Singapore
Taiwan
Thailand
United States
Uzbekistan
END Country
BEGIN Type
1
END Type
END GdComboSearchList
