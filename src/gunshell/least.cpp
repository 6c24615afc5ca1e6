// The least this subsystem offers to the chains until its package builds it.
// Nothing of it is called at start-up yet.
