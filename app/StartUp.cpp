// placeholder until the start-up arrives
