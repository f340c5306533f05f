/* Two calls on one line, globals the tests compare with the simulator. */
unsigned char a, b;
unsigned int total;

unsigned char twice(unsigned char x)
{
    return x + x;
}

unsigned char inc(unsigned char x)
{
    return x + 1;
}

void main(void)
{
    a = 3;
    b = 5;
    total = 0;
    while (1) {
        total = total + twice(a) + inc(b);
        a++;
        b = b + a;
    }
}
