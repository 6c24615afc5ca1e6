// The gun shell has no init, reset or close of its own for the chains to call.
