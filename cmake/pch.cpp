// The precompiled headers are made while compiling this file, which holds nothing of its own.
