// The least this subsystem offers to the start-up chain until its package builds it.
