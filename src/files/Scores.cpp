#include "files/Scores.h"
CScores::CScores() = default;
CScores::~CScores() = default;
bool CScores::LoadScores() { return false; }
bool CScores::SaveScores() { return false; }
void CScores::SetTable(unsigned index) { if (index <= 9) currentTable_ = static_cast<int32_t>(index); }
bool CScores::AddScore(uint32_t) { return false; }
bool CScores::HandleNameInput(const lumora::WinMessage&) { return false; }
void CScores::ClearAll() {}
const ScoreEntry& CScores::GetRow(int row) const { return tables_[currentTable_][row]; }
const ScoreEntry& CScores::GetEntry(int table, int row) const { return tables_[table][row]; }
void CScores::ToBytes(unsigned char*) const {}
void CScores::FromBytes(const unsigned char*) {}
