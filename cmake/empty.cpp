// Keeps a folder library valid while it has no modules of its own.
