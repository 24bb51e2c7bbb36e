"""Trainers of the networks and the measurement of the trained automatic equaliser."""
