#!/usr/bin/env python3
"""Fixture writer placeholder."""
import os, sys
if __name__ == "__main__":
    os.makedirs(sys.argv[2], exist_ok=True)
