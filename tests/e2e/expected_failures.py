"""Scenarios that wait for a feature not yet in the program, with what they wait for.

A listed scenario that fails is counted as skipped; one that passes fails the run until it is
taken off this list. Shrink it as the features land.
"""

WAITING = {
}
