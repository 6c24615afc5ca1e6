// The least this subsystem offers to the chains until its package builds it: nothing is left.
