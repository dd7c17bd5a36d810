// placeholder until the address record arrives
