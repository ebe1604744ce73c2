/*
 * Runs the four board test classes through one shared test entry point.
 */
#include "support/TestMain.h"

#include "tst_BoardAccess.h"
#include "tst_BoardFile.h"
#include "tst_BoardPaths.h"
#include "tst_SharedClaim.h"

PORLUNE_TEST_MAIN(TestBoardFile, TestSharedClaim, TestBoardAccess, TestBoardPaths)
