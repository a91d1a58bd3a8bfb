"""The suite's artwork and chime, drawn and synthesised from primitives
(scripts/make_assets.py runs it)."""
