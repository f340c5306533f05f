/* PWM on the capture/compare units CCP1 to CCP5 with timer 2 as the time base. The PWMn_Init
   built-in sets the timer-2 prescaler and PR2 for the frequency before it calls PWMn_Init.
   A duty of 0 to 255 stands for duty/256 of the period, set to the 10-bit resolution the
   period allows. The CCP pin must be made an output by the program (its TRIS bit): it lies on
   another port on different chips.
   CCP registers are named only inside the assembly of PWM_Unitn, so the unit builds for every
   device of the family; a program that calls the routines of a CCP its chip lacks is stopped
   by the compiler, which names the register. */

unsigned char *__pwm_duty;  /* CCPRxL of the unit being set */
unsigned char *__pwm_con;   /* its CCPxCON */

void PWM_Select(unsigned long units)
{
  __pwm_duty = (unsigned char *)(unsigned int)units;
  __pwm_con = (unsigned char *)(unsigned int)(units >> 16);
}

/* Both registers cleared: the CCP is off and the duty is 0 until PWMn_Start. */
void PWM_Off(void)
{
  *__pwm_duty = 0;
  *__pwm_con = 0;
}

void PWM_Duty(unsigned char duty)
{
  unsigned int x;
  x = (unsigned int)duty * ((unsigned int)PR2 + 1);
  *__pwm_duty = x >> 8;
  *__pwm_con = (*__pwm_con & 0xCF) | ((x >> 2) & 0x30);
}

void PWM_On(void)
{
  *__pwm_con = *__pwm_con | 0x0C;
  T2CON = T2CON | 0x04;
}

/* The mode bits cleared: the pin goes back to its port latch. */
void PWM_Halt(void)
{
  *__pwm_con = *__pwm_con & 0xF0;
}

/* The addresses of CCPR1L (low word) and CCP1CON (high word). */
unsigned long PWM_Unit1(void)
{
  asm {
    MOVLW	CCPR1L
    MOVWF	STACK_0
    MOVLW	@CCPR1L
    MOVWF	STACK_1
    MOVLW	CCP1CON
    MOVWF	STACK_2
    MOVLW	@CCP1CON
    MOVWF	STACK_3
  }
}

void PWM1_Init(void)
{
  PWM_Select(PWM_Unit1());
  PWM_Off();
}

void PWM1_Set_Duty(unsigned char duty)
{
  PWM_Select(PWM_Unit1());
  PWM_Duty(duty);
}

void PWM1_Start(void)
{
  PWM_Select(PWM_Unit1());
  PWM_On();
}

void PWM1_Stop(void)
{
  PWM_Select(PWM_Unit1());
  PWM_Halt();
}

/* The addresses of CCPR2L (low word) and CCP2CON (high word). */
unsigned long PWM_Unit2(void)
{
  asm {
    MOVLW	CCPR2L
    MOVWF	STACK_0
    MOVLW	@CCPR2L
    MOVWF	STACK_1
    MOVLW	CCP2CON
    MOVWF	STACK_2
    MOVLW	@CCP2CON
    MOVWF	STACK_3
  }
}

void PWM2_Init(void)
{
  PWM_Select(PWM_Unit2());
  PWM_Off();
}

void PWM2_Set_Duty(unsigned char duty)
{
  PWM_Select(PWM_Unit2());
  PWM_Duty(duty);
}

void PWM2_Start(void)
{
  PWM_Select(PWM_Unit2());
  PWM_On();
}

void PWM2_Stop(void)
{
  PWM_Select(PWM_Unit2());
  PWM_Halt();
}

/* The addresses of CCPR3L (low word) and CCP3CON (high word). */
unsigned long PWM_Unit3(void)
{
  asm {
    MOVLW	CCPR3L
    MOVWF	STACK_0
    MOVLW	@CCPR3L
    MOVWF	STACK_1
    MOVLW	CCP3CON
    MOVWF	STACK_2
    MOVLW	@CCP3CON
    MOVWF	STACK_3
  }
}

void PWM3_Init(void)
{
  PWM_Select(PWM_Unit3());
  PWM_Off();
}

void PWM3_Set_Duty(unsigned char duty)
{
  PWM_Select(PWM_Unit3());
  PWM_Duty(duty);
}

void PWM3_Start(void)
{
  PWM_Select(PWM_Unit3());
  PWM_On();
}

void PWM3_Stop(void)
{
  PWM_Select(PWM_Unit3());
  PWM_Halt();
}

/* The addresses of CCPR4L (low word) and CCP4CON (high word). */
unsigned long PWM_Unit4(void)
{
  asm {
    MOVLW	CCPR4L
    MOVWF	STACK_0
    MOVLW	@CCPR4L
    MOVWF	STACK_1
    MOVLW	CCP4CON
    MOVWF	STACK_2
    MOVLW	@CCP4CON
    MOVWF	STACK_3
  }
}

void PWM4_Init(void)
{
  PWM_Select(PWM_Unit4());
  PWM_Off();
}

void PWM4_Set_Duty(unsigned char duty)
{
  PWM_Select(PWM_Unit4());
  PWM_Duty(duty);
}

void PWM4_Start(void)
{
  PWM_Select(PWM_Unit4());
  PWM_On();
}

void PWM4_Stop(void)
{
  PWM_Select(PWM_Unit4());
  PWM_Halt();
}

/* The addresses of CCPR5L (low word) and CCP5CON (high word). */
unsigned long PWM_Unit5(void)
{
  asm {
    MOVLW	CCPR5L
    MOVWF	STACK_0
    MOVLW	@CCPR5L
    MOVWF	STACK_1
    MOVLW	CCP5CON
    MOVWF	STACK_2
    MOVLW	@CCP5CON
    MOVWF	STACK_3
  }
}

void PWM5_Init(void)
{
  PWM_Select(PWM_Unit5());
  PWM_Off();
}

void PWM5_Set_Duty(unsigned char duty)
{
  PWM_Select(PWM_Unit5());
  PWM_Duty(duty);
}

void PWM5_Start(void)
{
  PWM_Select(PWM_Unit5());
  PWM_On();
}

void PWM5_Stop(void)
{
  PWM_Select(PWM_Unit5());
  PWM_Halt();
}

/* PWM_Init and the routines without a number drive CCP1. */
void PWM_Init(void)
{
  PWM_Select(PWM_Unit1());
  PWM_Off();
}

void PWM_Set_Duty(unsigned char duty)
{
  PWM_Select(PWM_Unit1());
  PWM_Duty(duty);
}

void PWM_Start(void)
{
  PWM_Select(PWM_Unit1());
  PWM_On();
}

void PWM_Stop(void)
{
  PWM_Select(PWM_Unit1());
  PWM_Halt();
}
