// Test support lives in this folder (process runner, fixtures).
