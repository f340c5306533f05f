/* Indirect calls for the PIC18 family.
   The caller puts the code address in STACK_0 (low) to STACK_2 (upper) and calls here. Writing
   PCL loads the whole program counter from PCLATU:PCLATH:PCL, a jump: the target's RETURN then
   goes back to our caller. */

void ____DoIFC(void)
{
  asm {
    MOVF	STACK_2, 0
    MOVWF	PCLATU
    MOVF	STACK_1, 0
    MOVWF	PCLATH
    MOVF	STACK_0, 0
    MOVWF	PCL
  }
}
