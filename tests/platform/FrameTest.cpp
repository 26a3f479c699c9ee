// Frame tests come next.
